// The hall's own pages: the landing page (one button opens a table, a field joins one by its
// code) and the short pages that say why a request was not answered. Plain HTML forms, no
// script: the button posts to /tables and the hall sends the page on to the new table's seat 1;
// the field asks /join, which sends the page on to the table.
#include <string>

#include "platform/hall/hall.h"

namespace hall {

namespace {

// Goes inside <head> in both landingPage and messagePage, so it holds nothing but head elements.
// The text-transform rule changes only how a typed code looks: the browser still sends the letters
// as typed, which is why normalisedCode folds lower case itself.
constexpr const char* kStyle =
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
    "<style>\n"
    "body{margin:0;min-height:100vh;display:flex;align-items:center;justify-content:center;"
    "background:#000;color:#ccc;font:18px/1.5 sans-serif}\n"
    "main{max-width:26em;padding:1em;text-align:center}\n"
    "h1{color:#ff5;font-size:1.6em;margin:0 0 .6em}\n"
    "button,input{font:inherit;padding:.6em;margin:.3em 0;width:100%;box-sizing:border-box}\n"
    "button{background:#00a;color:#fff;border:1px solid #55f;cursor:pointer}\n"
    "input{text-align:center;letter-spacing:.15em;text-transform:uppercase}\n"
    "a{color:#5ff}\n"
    "</style>\n";

// Makes plain text fit for an HTML element or a double-quoted attribute. The single quote passes
// through unchanged, so the result does not belong in a single-quoted attribute. Text must come in
// unescaped and go through once: a second pass would turn "&lt;" into "&amp;lt;" and show the
// entity itself to the reader.
std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        // Each input character is looked at once and the output is never read again, so the
        // ampersands added here are not escaped in turn: "a<b&c" becomes "a&lt;b&amp;c".
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

}  // namespace

// The names in this page are a contract with routeOf: the forms' actions must stay the paths it
// compares with, and the field must stay "code", because the query is searched for "code=". A
// change on one side needs the same change on the other.
const std::string& landingPage() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // good and later calls cost nothing. The text begins as a std::string because kStyle is a
    // pointer: the compiler cannot join it to the neighbouring literals, and two pointers cannot
    // be added.
    static const std::string page =
        std::string("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>Mud Glider</title>\n") +
        kStyle +
        "</head>\n<body>\n<main>\n<h1>Mud Glider</h1>\n"
        "<p>A horse race to bet on with up to five friends, each from their own phone or computer.</p>\n"
        "<form id=\"open\" method=\"post\" action=\"/tables\">\n"
        "<button id=\"open-table\" type=\"submit\">Open a table</button>\n</form>\n"
        "<p>Or join a friend's table with its code:</p>\n"
        "<form id=\"join\" method=\"get\" action=\"/join\">\n"
        "<input id=\"join-code\" name=\"code\" autocomplete=\"off\" autocapitalize=\"characters\" spellcheck=\"false\" "
        "maxlength=\"16\" placeholder=\"the table's code\" required>\n"
        "<button id=\"join-table\" type=\"submit\">Join</button>\n</form>\n"
        "</main>\n</body>\n</html>\n";
    return page;
}

// The script takes the table's code from the third part of the path ("/t/CODE/..." split at "/"
// gives "", "t", CODE) and stops quietly unless this browser holds a 16-byte token for seat 1. The
// bytes become 32 hex digits, each padded to two, for the Authorization header. Its fetches use
// the relative address "files", so they reach the Files route only while the page's own path is
// directly below /t/CODE/. The hyphen shown in the code is for reading: normalisedCode drops it
// again.
const std::string& hostFilesScript() {
    // The host's page at a hall's table: the code and the join address to tell the others,
    // and a button that opens the table's files, each to download, and files to upload into
    // the table's folder, with the host's key (seat 1's token, which the table's page keeps in this browser).
    static const std::string script = R"js("use strict";
(function () {
  // Seat 1's credential, as the table's page keeps it in this browser for this table.
  const code = location.pathname.split("/")[2];
  let kept = null;
  try {
    kept = JSON.parse(localStorage.getItem("mudglider-table-seat:" + code + ":1") || "null");
  } catch (error) { kept = null; }
  if (!Array.isArray(kept) || kept.length !== 16) return;
  const key = kept.map((byte) => byte.toString(16).padStart(2, "0")).join("");
  const headers = { Authorization: "Bearer " + key };
  // The join address, for the host to tell the others.
  const join = location.origin + location.pathname.replace(/[^/]*$/, "");
  const bar = document.createElement("div");
  bar.id = "table-invite";
  bar.setAttribute("style", "display:flex;gap:0.8em;justify-content:center;align-items:center;flex-wrap:wrap;" +
                   "white-space:normal;font:14px/1.6 sans-serif;color:#ccc;padding:0.2em 0");
  const invite = document.createElement("span");
  invite.textContent = "Code " + code.slice(0, 5) + "-" + code.slice(5) + " \u00b7 friends join at ";
  const address = document.createElement("a");
  address.id = "table-join";
  address.href = join;
  address.textContent = join;
  address.setAttribute("style", "color:#5ff");
  invite.appendChild(address);
  const open = document.createElement("button");
  open.type = "button";
  open.id = "table-files";
  open.textContent = "Table's files";
  open.setAttribute("style", "font:inherit");
  bar.appendChild(invite);
  bar.appendChild(open);
  const dialog = document.createElement("dialog");
  dialog.id = "table-files-dialog";
  dialog.setAttribute("style", "max-width:32em;color:#ccc;background:#111;border:1px solid #55f;font:14px/1.5 sans-serif");
  dialog.innerHTML = "<h2>The table's files</h2><p>The settings (GLID.CFG) and saved games (NAME.GL!) in the " +
    "table's folder: download them to keep them, upload such files to play them at this table. The folder " +
    "goes when the table ends.</p><ul id='table-file-list'></ul><p><input type='file' id='table-upload' multiple>" +
    "</p><p id='table-upload-result'></p><form method='dialog'><button>Close</button></form>";
  // A line of its own at the top of the page's footer, beside the game rather than over it
  // (the page fits the game to the room the footer leaves): put back whenever the footer's
  // text is written anew.
  const footer = document.querySelector("footer");
  const keep = () => { if (bar.parentNode !== footer) footer.prepend(bar); };
  new MutationObserver(keep).observe(footer, { childList: true });
  keep();
  window.dispatchEvent(new Event("resize"));
  document.body.appendChild(dialog);
  const list = dialog.querySelector("#table-file-list");
  const result = dialog.querySelector("#table-upload-result");
  async function showFiles() {
    list.textContent = "";
    const answer = await fetch("files", { headers, cache: "no-store" });
    if (!answer.ok) { list.textContent = "The table's files cannot be read (" + answer.status + ")."; return; }
    const { files } = await answer.json();
    for (const file of files) {
      const item = document.createElement("li");
      const link = document.createElement("a");
      link.href = "#";
      link.textContent = file.name + " (" + file.size + " bytes)";
      link.addEventListener("click", async (event) => {
        event.preventDefault();
        const bytes = await fetch("files/" + encodeURIComponent(file.name), { headers, cache: "no-store" });
        if (!bytes.ok) return;
        const save = document.createElement("a");
        save.href = URL.createObjectURL(await bytes.blob());
        save.download = file.name;
        save.click();
      });
      item.appendChild(link);
      list.appendChild(item);
    }
    if (!files.length) list.textContent = "No files yet.";
  }
  dialog.querySelector("#table-upload").addEventListener("change", async (event) => {
    const said = [];
    for (const file of [...event.target.files]) {
      const answer = await fetch("files/" + encodeURIComponent(file.name), { method: "PUT", headers, body: file });
      said.push(file.name + (answer.ok ? ": taken" : answer.status === 404 ? ": refused, not a name the game uses"
                                                   : answer.status === 413 ? ": refused, far too large" : ": refused"));
    }
    event.target.value = "";
    result.textContent = said.join(". ") + ".";
    showFiles();
  });
  open.addEventListener("click", () => { result.textContent = ""; showFiles(); dialog.showModal(); });
})();
)js";
    return script;
}

// Takes title and text as plain text and escapes them here, so callers must not escape them first
// or pass markup. The title appears twice, in <title> and in the heading, and is escaped at both
// places. Unlike the two fixed texts above, the page depends on its arguments, so it is built anew
// and returned by value.
std::string messagePage(const std::string& title, const std::string& text) {
    return std::string("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>") +
           escaped(title) + " - Mud Glider</title>\n" + kStyle + "</head>\n<body>\n<main>\n<h1 id=\"title\">" +
           escaped(title) + "</h1>\n<p id=\"text\">" + escaped(text) +
           "</p>\n<p><a href=\"/\">The hall's first page</a></p>\n"
           "</main>\n</body>\n</html>\n";
}

}  // namespace hall

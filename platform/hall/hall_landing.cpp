// The hall's own pages: the landing page (one button opens a table, a field joins one by its
// code) and the short pages that say why a request was not answered. Plain HTML forms, no
// script: the button posts to /tables and the hall sends the page on to the new table's seat 1;
// the field asks /join, which sends the page on to the table.
#include <string>

#include "platform/hall/hall.h"

namespace hall {

namespace {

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

std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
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

const std::string& landingPage() {
    static const std::string page = std::string(
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>Mud Glider</title>\n") +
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

std::string messagePage(const std::string& title, const std::string& text) {
    return std::string("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>") + escaped(title) +
           " - Mud Glider</title>\n" + kStyle + "</head>\n<body>\n<main>\n<h1 id=\"title\">" + escaped(title) +
           "</h1>\n<p id=\"text\">" + escaped(text) + "</p>\n<p><a href=\"/\">The hall's first page</a></p>\n"
           "</main>\n</body>\n</html>\n";
}

}  // namespace hall


// Your files: each settings file and saved game of the game folder to download, and files
// to upload into it. An upload is taken only when the game reads it whole as what its name
// says (GLID.CFG settings, NAME.GL! a saved game), under the name the game gives it (upper
// case: "derby.gl!" becomes DERBY.GL!); a name already there is replaced only when the player
// says so.
import { kFolder, storeFolder } from "./page_folder.js";
import { whenWaiting } from "./page_input.js";

// Uploads larger than this are no settings file or saved game (those hold a few hundred bytes).
const kLargestUpload = 16 * 1024;

let web = null;
let giveFocusBack = null;  // the game's field or screen, as the game reads a line or keys
const filesDialog = document.getElementById("files-dialog");
const uploadResult = document.getElementById("upload-result");
const uploadInput = document.getElementById("upload-file");

function gameFiles() {
  try {
    return FS.readdir(kFolder).filter((name) => name === "GLID.CFG" || /\.GL!$/i.test(name)).sort();
  } catch (error) {
    return [];
  }
}

function listFiles() {
  const list = document.getElementById("file-list");
  list.textContent = "";
  for (const name of gameFiles()) {
    const item = document.createElement("li");
    const link = document.createElement("a");
    link.textContent = name;
    link.download = name;
    link.href = URL.createObjectURL(new Blob([FS.readFile(kFolder + "/" + name)], { type: "application/octet-stream" }));
    item.appendChild(link);
    list.appendChild(item);
  }
  if (!list.firstChild) list.textContent = "No files yet.";
}

// The name an uploaded file takes in the game folder, or "" when the game could not use it.
function uploadName(name) {
  const upper = name.replace(/[a-z]/g, (c) => c.toUpperCase());
  if (upper === "GLID.CFG") return upper;
  const match = /^(.{1,8})\.GL!$/.exec(upper);
  if (!match || /[\/\\\x00-\x1f]/.test(match[1])) return "";
  return upper;
}

// Whether the game reads the bytes whole as settings or as a saved game, by its own readers.
function readable(bytes, asSettings) {
  const path = "/upload-check";
  FS.writeFile(path, bytes);
  const pathText = allocateUTF8(path);
  try {
    return Module._web_readable_game_file(pathText, asSettings ? 1 : 0) === 1;
  } finally {
    Module._free(pathText);
    FS.unlink(path);
  }
}

async function upload(files) {
  const said = [];
  for (const file of files) {
    const name = uploadName(file.name);
    if (!name) {
      said.push(`${file.name}: refused, not a name the game uses (GLID.CFG, or up to 8 characters and .GL!)`);
      continue;
    }
    if (file.size > kLargestUpload) {
      said.push(`${file.name}: refused, ${file.size} bytes is far too large for a settings file or a saved game`);
      continue;
    }
    const bytes = new Uint8Array(await file.arrayBuffer());
    const outcome = await whenWaiting(async () => {
      if (!readable(bytes, name === "GLID.CFG")) {
        return `${file.name}: refused, not ${name === "GLID.CFG" ? "a settings file" : "a saved game"} the game can read`;
      }
      const existing = gameFiles().find((other) => other.toUpperCase() === name);
      if (existing && !window.confirm(`${existing} is already here. Replace it with the uploaded ${file.name}?`)) {
        return `${file.name}: not taken, ${existing} kept as it was`;
      }
      if (existing && existing !== name) FS.unlink(kFolder + "/" + existing);
      FS.writeFile(kFolder + "/" + name, bytes);
      if ((await storeFolder()) !== 0) return `${file.name}: taken for this visit, but the browser refused to keep it`;
      return `${file.name}: taken as ${name}` + (name === "GLID.CFG" ? " (its settings apply from the next visit)" : "");
    });
    said.push(outcome);
  }
  uploadResult.textContent = said.join(". ") + ".";
  listFiles();
}

// A dialog opened by a click gives the focus back to the game when it closes; one opened
// from the keyboard gives it back to its button, as dialogs do.
let openedByPointer = false;
function openDialog(dialog, event) {
  openedByPointer = event.detail > 0;
  dialog.showModal();
}
function onDialogClosed() {
  if (!openedByPointer || web.ended) return;
  setTimeout(() => giveFocusBack().focus({ preventScroll: true }), 0);
}

// The footer's buttons open the dialogs; a closed dialog gives the focus to giveBack().
export function startFilesDialogs(page, giveBack) {
  web = page;
  giveFocusBack = giveBack;
  document.getElementById("files").addEventListener("click", (event) => {
    listFiles();
    uploadResult.textContent = "";
    openDialog(filesDialog, event);
  });
  document.getElementById("upload").addEventListener("click", () => uploadInput.click());
  uploadInput.addEventListener("change", () => {
    const chosen = [...uploadInput.files];
    uploadInput.value = "";
    upload(chosen).catch((error) => { uploadResult.textContent = "The upload failed: " + error; });
  });

  const licencesDialog = document.getElementById("licences-dialog");
  filesDialog.addEventListener("close", onDialogClosed);
  licencesDialog.addEventListener("close", onDialogClosed);
  document.getElementById("licences").addEventListener("click", (event) => {
    openDialog(licencesDialog, event);
    fetch("licences.txt").then((response) => response.ok ? response.text() : Promise.reject(response.status))
      .then((text) => { document.getElementById("licence-text").textContent = text; },
            () => { document.getElementById("licence-text").textContent = "The licences could not be loaded."; });
  });
}

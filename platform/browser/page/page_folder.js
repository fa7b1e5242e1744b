// The game folder, given to the game with --dir, lives in memory while the game runs and is
// kept in IndexedDB file by file (the database and records emscripten's IDBFS used, so the
// saves of earlier visits are found): each write stores the files this tab changed and
// removes from storage only the files this tab itself removed, never the folder as the tab
// saw it. A tab tells the others when it stores; they read the changed files again. Where the
// browser keeps nothing for the site, the game plays in memory for the visit.
export const kFolder = "/mudglider";

const kDatabase = kFolder;
const kStore = "FILE_DATA";
const kDatabaseVersion = 21;
const kTabLockPrefix = "mudglider-tab-";
const storage = {
  db: null,             // the open database, or null: the folder is kept in memory only
  known: new Map(),     // file name -> its bytes as this tab last stored or read them
  channel: null,
  work: Promise.resolve(),  // storage steps run one after another
};

// The temporary file of a save, .mudglider-ID-COUNT-STAMP.tmp: the id of the tab writing it.
function temporaryOwner(name) {
  const match = /^\.mudglider-(\d+)-.*\.tmp$/.exec(name);
  return match ? match[1] : null;
}

function serially(step) {
  const run = storage.work.then(step);
  storage.work = run.catch(() => {});
  return run;
}

function openDatabase() {
  return new Promise((resolve, reject) => {
    let factory;
    try {
      factory = window.indexedDB;
    } catch (error) {
      reject(error);
      return;
    }
    if (!factory) {
      reject(new Error("this browser has no IndexedDB"));
      return;
    }
    const request = factory.open(kDatabase, kDatabaseVersion);
    request.onupgradeneeded = () => {
      const db = request.result;
      const store = db.objectStoreNames.contains(kStore)
        ? request.transaction.objectStore(kStore) : db.createObjectStore(kStore);
      if (!store.indexNames.contains("timestamp")) store.createIndex("timestamp", "timestamp", { unique: false });
    };
    request.onsuccess = () => resolve(request.result);
    request.onerror = (event) => {
      event.preventDefault?.();
      reject(request.error || new Error("IndexedDB refused"));
    };
    request.onblocked = () => reject(new Error("IndexedDB is held by an older page"));
  });
}

function transactionDone(transaction) {
  return new Promise((resolve, reject) => {
    transaction.oncomplete = () => resolve();
    transaction.onerror = (event) => { event.preventDefault?.(); };
    transaction.onabort = () => reject(transaction.error || new Error("the write was refused"));
  });
}

// Every file of the game folder in storage: name -> record ({timestamp, mode, contents}).
async function storedFiles() {
  const transaction = storage.db.transaction([kStore], "readonly");
  const store = transaction.objectStore(kStore);
  const files = new Map();
  const prefix = kFolder + "/";
  await new Promise((resolve, reject) => {
    const request = store.openCursor(IDBKeyRange.bound(prefix, prefix + "\uffff"));
    request.onsuccess = () => {
      const cursor = request.result;
      if (!cursor) {
        resolve();
        return;
      }
      const name = String(cursor.key).substring(prefix.length);
      if (!name.includes("/") && cursor.value && cursor.value.contents) files.set(name, cursor.value);
      cursor.continue();
    };
    request.onerror = () => reject(request.error);
  });
  return files;
}

function sameBytes(a, b) {
  if (!a || !b || a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

function localFiles() {
  const files = new Map();
  for (const name of FS.readdir(kFolder)) {
    if (name === "." || name === "..") continue;
    const path = kFolder + "/" + name;
    if (FS.isFile(FS.stat(path).mode)) files.set(name, FS.readFile(path));
  }
  return files;
}

// Brings the stored files into this tab's folder: new and changed ones written, those another
// tab removed (that this tab had seen) removed. Temporary files stay in storage only.
function readStoredFolder() {
  return serially(async () => {
    if (!storage.db) return;
    const stored = await storedFiles();
    for (const [name, record] of stored) {
      if (temporaryOwner(name) !== null) continue;
      const bytes = new Uint8Array(record.contents);
      if (sameBytes(storage.known.get(name), bytes)) continue;
      FS.writeFile(kFolder + "/" + name, bytes);
      storage.known.set(name, bytes);
    }
    for (const name of [...storage.known.keys()]) {
      if (stored.has(name)) continue;
      try {
        FS.unlink(kFolder + "/" + name);
      } catch (error) {
        // already gone here
      }
      storage.known.delete(name);
    }
  });
}

// Stores what this tab changed in its folder since it last stored or read it: 0 when kept
// (or when the folder is kept in memory only), 1 when the browser refused.
export function storeFolder() {
  return serially(async () => {
    if (!storage.db) return 0;
    const local = localFiles();
    const changed = [...local].filter(([name, bytes]) => !sameBytes(storage.known.get(name), bytes));
    const removed = [...storage.known.keys()].filter((name) => !local.has(name));
    if (changed.length === 0 && removed.length === 0) return 0;
    try {
      const transaction = storage.db.transaction([kStore], "readwrite");
      const store = transaction.objectStore(kStore);
      for (const [name, bytes] of changed) {
        const path = kFolder + "/" + name;
        const info = FS.stat(path);
        store.put({ timestamp: new Date(info.mtime), mode: info.mode, contents: bytes }, path);
      }
      for (const name of removed) store.delete(kFolder + "/" + name);
      await transactionDone(transaction);
    } catch (error) {
      console.error("The game folder could not be kept in IndexedDB:", error);
      return 1;
    }
    for (const [name, bytes] of changed) storage.known.set(name, bytes);
    for (const name of removed) storage.known.delete(name);
    storage.channel?.postMessage("stored");
    return 0;
  });
}

// Removes the temporary files of saves that tabs closed in the middle of: each open tab
// holds a lock named by its id for as long as it is open, so a file whose tab holds no lock
// is left behind. Without the locks nothing can be told apart, and nothing is removed.
async function removeAbandonedSaves() {
  if (!storage.db || !navigator.locks) return;
  const held = new Set(((await navigator.locks.query()).held || []).map((lock) => lock.name));
  const stored = await storedFiles();
  const abandoned = [...stored.keys()].filter((name) => {
    const owner = temporaryOwner(name);
    return owner !== null && !held.has(kTabLockPrefix + owner);
  });
  if (abandoned.length === 0) return;
  const transaction = storage.db.transaction([kStore], "readwrite");
  for (const name of abandoned) transaction.objectStore(kStore).delete(kFolder + "/" + name);
  await transactionDone(transaction);
}

// This tab's id, and its lock held until the tab closes.
async function takeTabId(web) {
  const held = navigator.locks
    ? new Set(((await navigator.locks.query()).held || []).map((lock) => lock.name)) : new Set();
  let id;
  do {
    id = 100 + Math.floor(Math.random() * 2000000000);
  } while (held.has(kTabLockPrefix + id));
  web.tabId = id;
  if (!navigator.locks) return;
  await new Promise((granted) => {
    navigator.locks.request(kTabLockPrefix + id, () => {
      granted();
      return new Promise(() => {});  // held for the tab's life
    }).catch(granted);
  });
}

async function prepareFolder(web) {
  FS.mkdir(kFolder);
  await takeTabId(web);
  try {
    storage.db = await openDatabase();
  } catch (error) {
    storage.db = null;
    web.storageProblem = String(error && error.message || error);
  }
  if (storage.db) {
    try {
      await removeAbandonedSaves();
      await readStoredFolder();
      if (typeof BroadcastChannel === "function") {
        storage.channel = new BroadcastChannel("mudglider-folder");
        storage.channel.onmessage = () => readStoredFolder().catch(() => {});
      }
      document.addEventListener("visibilitychange", () => {
        if (document.visibilityState === "visible") readStoredFolder().catch(() => {});
      });
    } catch (error) {
      storage.db = null;
      web.storageProblem = String(error && error.message || error);
    }
  }
  web.memoryOnly = storage.db === null;
}

// Makes the folder before the game starts (web.tabId, web.memoryOnly and web.storageProblem
// say how it went), then calls ready.
export function mountFolder(web, ready) {
  Module.addRunDependency("game folder");
  prepareFolder(web).finally(() => {
    ready();
    Module.removeRunDependency("game folder");
  });
}

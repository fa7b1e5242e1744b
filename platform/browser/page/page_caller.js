// The race caller beside the screen: the start, the leaders, the winner and each player's
// result as a line of text for everyone, and said by the browser's speech synthesis when the
// player turns the voice on (off until then; the choice is kept in this browser).
const kVoiceKey = "mudglider-voice";

const caller = document.getElementById("caller");
const voiceButton = document.getElementById("voice");

let web = null;
let voiceOn = false;

function canSpeak() {
  return typeof window.speechSynthesis === "object" && typeof window.SpeechSynthesisUtterance === "function";
}

function showVoice() {
  voiceButton.setAttribute("aria-pressed", voiceOn ? "true" : "false");
  voiceButton.textContent = voiceOn ? "Voice on" : "Voice off";
  voiceButton.title = voiceOn ? "The race caller's voice is on: press to turn it off"
                              : "Turn on the race caller's voice";
}

export function startCaller(page) {
  web = page;
  web.spoken = [];  // what the voice said, for tests
  try {
    voiceOn = localStorage.getItem(kVoiceKey) === "on";
  } catch (error) {
    voiceOn = false;  // no storage: the voice starts off each visit
  }
  if (!canSpeak()) voiceButton.hidden = true;
  showVoice();
  voiceButton.addEventListener("click", () => {
    voiceOn = !voiceOn;
    try {
      localStorage.setItem(kVoiceKey, voiceOn ? "on" : "off");
    } catch (error) {
      // kept for this visit only
    }
    if (!voiceOn && canSpeak()) window.speechSynthesis.cancel();
    showVoice();
  });
}

// One call of the race: shown at once; said when the voice is on. A call of the running race
// replaces one not yet said, so the voice keeps up with the race; the finish and the results
// wait their turn.
export function call(text, runningRace) {
  caller.textContent = text;
  if (!voiceOn || !canSpeak()) return;
  const synthesis = window.speechSynthesis;
  if (runningRace && (synthesis.speaking || synthesis.pending)) synthesis.cancel();
  const utterance = new SpeechSynthesisUtterance(text);
  utterance.rate = 1.15;
  synthesis.speak(utterance);
  web.spoken.push(text);
  if (web.spoken.length > 50) web.spoken.shift();
}

// A new race: the last race's line goes.
export function clearCalls() {
  caller.textContent = "";
}

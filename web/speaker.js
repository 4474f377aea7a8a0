// The PC speaker as a square-wave tone (WebAudio). The program switches the tone on and off
// at times of its own, counted from the first switch of each signal; the tone plays them
// from then on, and wait() returns once the signal's time has passed on the page's clock,
// sounded or not (a page the user has not yet touched may not play sound).

const SpeakerVolume = 0.06;  // gain of the square wave, 0-1
const SpeakerLeadSeconds = 0.005;  // scheduling room before a signal's first switch

class Speaker {
  constructor() {
    this.audio = null;
    this.oscillator = null;
    this.gain = null;
    this.signalStart = null;  // {audio: seconds, wall: ms} of the signal's time 0
  }

  // Switches the tone to `hertz` (0: silent) `atMicroseconds` into the current signal.
  set(hertz, atMicroseconds) {
    if (this.signalStart === null) {
      this.startSignal();
    }
    if (!this.gain) {
      return;
    }
    const at = this.signalStart.audio + atMicroseconds / 1e6;
    if (hertz > 0) {
      this.oscillator.frequency.setValueAtTime(hertz, at);
    }
    this.gain.gain.setValueAtTime(hertz > 0 ? SpeakerVolume : 0, at);
  }

  // Resolves once `untilMicroseconds` of the current signal have passed; the next set()
  // starts a new signal.
  async wait(untilMicroseconds) {
    if (this.signalStart === null) {
      return;
    }
    const remaining = this.signalStart.wall + untilMicroseconds / 1000 - performance.now();
    this.signalStart = null;
    if (remaining > 0) {
      await new Promise((resolve) => setTimeout(resolve, remaining));
    }
  }

  startSignal() {
    this.signalStart = { audio: 0, wall: performance.now() + SpeakerLeadSeconds * 1000 };
    const Audio = globalThis.AudioContext || globalThis.webkitAudioContext;
    if (!this.audio && Audio) {
      this.audio = new Audio();
      this.oscillator = this.audio.createOscillator();
      this.oscillator.type = "square";
      this.gain = this.audio.createGain();
      this.gain.gain.value = 0;
      this.oscillator.connect(this.gain).connect(this.audio.destination);
      this.oscillator.start();
    }
    if (this.audio) {
      this.audio.resume();
      this.signalStart.audio = this.audio.currentTime + SpeakerLeadSeconds;
    }
  }
}

// A private Xvfb for one test process, for the browsers that need a window (MiniBrowser has
// no headless mode; Firefox takes real X key events only in a window). The server says its
// display number on a pipe (-displayfd), so tests that start at once never race for one.
// -noreset: by default the server resets when its last client leaves, and a browser that
// connects during the reset cannot open the display.
"use strict";

const { spawn } = require("node:child_process");

// Starts Xvfb and points this process's DISPLAY (inherited by the browsers and xdotool) at
// it; resolves to {display, close()}.
function startXDisplay() {
  const server = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1280x1024x24",
                                "-nolisten", "tcp", "-noreset"],
                       { stdio: ["ignore", "ignore", "ignore", "pipe"] });
  return new Promise((resolve, reject) => {
    let said = "";
    const timer = setTimeout(() => reject(new Error("Xvfb did not report a display")), 30000);
    server.on("error", reject);
    server.stdio[3].on("data", (chunk) => {
      said += chunk;
      if (!said.endsWith("\n")) return;
      clearTimeout(timer);
      process.env.DISPLAY = `:${said.trim()}`;
      resolve({
        display: process.env.DISPLAY,
        close: () => new Promise((done) => {
          if (server.exitCode !== null) return done();
          server.on("exit", () => done());
          server.kill();
        }),
      });
    });
  });
}

module.exports = { startXDisplay };

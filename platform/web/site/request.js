// Asks for the program and its font as soon as the page begins to load, as a
// preload would (but one that can be given up, and asked again); the loader takes
// these answers. A page opened from disk must not ask: it may not fetch the files
// beside it, and files.js brings them instead.
"use strict";

if (location.protocol !== "file:" && !window.sectiii) {
  const attempt = new AbortController();
  const answers = new Map(["sectiii.wasm", "font/vga.psf.gz"].map(
    (name) => [name, fetch(name, { signal: attempt.signal, priority: "high" })]));
  for (const answer of answers.values()) answer.catch(() => {});  // told when read, not before
  window.sectiiiRequests = { attempt, answers };
}

// Starts the tutorial in this page's screen, or says in the page that its script
// did not load.
"use strict";

(() => {
  const element = (id) => document.getElementById(id);
  if (typeof SectIII === "undefined") {  // the loader runs before this script, or is missing
    element("loading").hidden = true;
    element("no-loader").hidden = false;
    element("reload").addEventListener("click", () => location.reload());
    return;
  }
  start();

  function start() {
    // ?blink=0: no blinking (the cursor and blinking text stand still).
    window.sectiiiStarted = SectIII.start({
      canvas: element("screen"),
      box: element("box"),
      tube: element("tube"),
      text: element("text"),
      said: element("said"),
      keyboard: element("keyboard"),
      message: element("message"),
      loading: element("loading"),
      progress: element("progress"),
      failed: element("failed"),
      retry: element("retry"),
      status: element("status"),
      again: element("again"),
      blinkButton: element("blink"),
      keysButton: element("show-keys"),
      blink: !/[?&]blink=0(&|$)/.test(location.search),
    });
  }
})();

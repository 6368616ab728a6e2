// The view's one page: the display twice enlarged (pixel for pixel), the
// state and the last events, kept current by polling /screen.png (a 304
// while the picture stands) and /state.json four times a second. A token
// given in the page's address (?token=...) goes along as a Bearer header.
// Everything from the terminal is set as text, never as markup. It links
// the journal, the link's counters and the metrics, with the token.
#include "fleet/page.h"

// The script keeps one request going at a time: tick() awaits picture(), then state(), and arms
// its 250 ms timer only afterwards, so a slow answer delays the next round instead of piling up
// requests. A failure in either lands in the "stale" line, and the timer is still set, so polling
// goes on by itself; if the picture fails, state() is skipped for that round and the table keeps
// its old values. The previous blob URL is released only once the new image has loaded or failed,
// since the picture on show still depends on it. The raw string ends at its first )html" sequence,
// so the page text must not contain one.
extern const char kViewPage[] = R"html(<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width">
<title>r94panel</title>
<style>
body { margin: 0; padding: 16px; background: #202326; color: #dde; font: 14px sans-serif;
       display: flex; flex-wrap: wrap; gap: 24px; align-items: flex-start; }
#screen { display: block; width: 656px; height: 496px; image-rendering: pixelated;
          background: #000; }
h1 { font-size: 18px; margin: 0 0 8px; }
h2 { font-size: 15px; margin: 16px 0 4px; }
table { border-collapse: collapse; }
td { padding: 2px 10px 2px 0; vertical-align: top; }
td:first-child { color: #99a; }
ul { margin: 0; padding-left: 18px; }
.error, .attention, #stale { color: #f77; }
.warning { color: #fd6; }
.link { color: #7cf; }
a { color: #9cf; }
</style>
</head>
<body>
<img id="screen" alt="the terminal's display" width="656" height="496">
<div>
<h1 id="title">r94panel</h1>
<p id="stale"></p>
<table id="state"></table>
<h2>Last events</h2>
<ul id="events"></ul>
<h2>More</h2>
<p><a id="journal" href="/journal">alarm journal</a> (<a id="journal-csv"
href="/journal?format=csv">CSV</a>) &middot; <a id="link" href="/link">link counters</a>
&middot; <a id="metrics" href="/metrics">metrics</a></p>
</div>
<script>
"use strict";
const token = new URLSearchParams(location.search).get("token");
const auth = token ? { "Authorization": "Bearer " + token } : {};
const img = document.getElementById("screen");
if (token)
  for (const a of document.querySelectorAll("a[href]")) {
    const url = new URL(a.getAttribute("href"), location.href);
    url.searchParams.set("token", token);
    a.href = url.pathname + url.search;
  }
let tag = null, shown = null;

function line(l) {
  if (!l || l.kind === "none") return "";
  return l.text || (l.kind + (l.code !== undefined ? " " + l.code : ""));
}

function show(s) {
  document.title = "r94panel " + location.host + ": " + s.screen_text;
  const rows = [
    ["mode", s.mode + " " + s.screen + " (" + s.screen_text + ")"],
    ["program", s.program + (s.program_type && s.program_type.name ? " " + s.program_type.name : "")],
    ["cycle phase", s.cycle_phase],
    ["X / Z / A", [s.axes.X, s.axes.Z, s.axes.A].map(v => v.toFixed(3)).join("  ") + " " + s.unit],
    ["override", s.override + " %"],
    ["message", line(s.line)],
    ["link", s.link],
    ["switch", s.switch],
    ["keys held", s.keys.join(" ")],
    ["LCD", s.lcd.join(" / ")],
    ["time", s.time],
  ];
  const table = document.getElementById("state");
  table.replaceChildren(...rows.map(([k, v]) => {
    const tr = document.createElement("tr");
    for (const text of [k, String(v)]) {
      const td = document.createElement("td");
      td.textContent = text;
      tr.appendChild(td);
    }
    if (k === "message") tr.className = s.line.kind;
    return tr;
  }));
  const list = document.getElementById("events");
  list.replaceChildren(...s.events.slice().reverse().map(e => {
    const li = document.createElement("li");
    li.textContent = e.time + "  " + e.event + "  " + (line(e.line) || line(e.previous));
    li.className = e.line.kind;
    return li;
  }));
}

async function picture() {
  const headers = Object.assign({}, auth);
  if (tag) headers["If-None-Match"] = tag;
  const r = await fetch("/screen.png", { headers, cache: "no-store" });
  if (r.status === 304) return;
  if (!r.ok) throw new Error("HTTP " + r.status);
  tag = r.headers.get("ETag");
  const url = URL.createObjectURL(await r.blob());
  await new Promise(done => { img.onload = img.onerror = done; img.src = url; });
  if (shown) URL.revokeObjectURL(shown);
  shown = url;
}

async function state() {
  const r = await fetch("/state.json", { headers: auth, cache: "no-store" });
  if (!r.ok) throw new Error("HTTP " + r.status);
  show(await r.json());
}

async function tick() {
  try {
    await picture();
    await state();
    document.getElementById("stale").textContent = "";
  } catch (e) {
    document.getElementById("stale").textContent = "no answer from the terminal (" + e.message + ")";
  }
  setTimeout(tick, 250);
}
tick();
</script>
</body>
</html>
)html";

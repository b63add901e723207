/*
 * Holds the whole results page as one string literal for a Mustache renderer to fill. The topics
 * section repeats once per topic, and its inverted twin gives the line shown when there are none.
 * Within a topic the choices are walked twice, once for the bars of the chart and once for the
 * rows of the table, so both views draw on the same data. Whoever supplies that data must set
 * has_choices or no_choices for each topic, as the template does not derive one from the other,
 * and must work out the chart's positions and heights beforehand.
 */
#include "admin/results_page_template.hpp"

namespace plebix {

// The view points at a literal with static storage, so it stays valid for the whole run and is
// never freed. Names resolve from the innermost section outwards: number is the topic's in the
// heading but the choice's in a table row, and text is a label line inside label_lines but the
// topic's own outside it. Each bar sits in a nested drawing as wide as bar_area, so a percent of
// 40 fills 40% of that track, not of the page, and the table prints the same 40%. Topic numbers
// must differ, since they form the element ids.
std::string_view results_page_template() {
    // Self-contained: inline CSS, no script, nothing fetched. The chart sits beside its
    // table on a wide screen and above it on a narrow one; both colour schemes come from
    // the same custom properties.
    return R"html(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<meta name="color-scheme" content="light dark">
<title>{{title}}</title>
<style>
:root {
  --page: #f4f5f7; --card: #ffffff; --ink: #1c2128; --muted: #57606a;
  --bar: #1a7f37; --track: #dde3e8; --rule: #d0d7de;
}
@media (prefers-color-scheme: dark) {
  :root {
    --page: #0d1117; --card: #161b22; --ink: #e6edf3; --muted: #9aa4ae;
    --bar: #3fb950; --track: #2d333b; --rule: #30363d;
  }
}
* { box-sizing: border-box; }
body { margin: 0; background: var(--page); color: var(--ink);
  font: 16px/1.5 system-ui, -apple-system, "Segoe UI", sans-serif; }
header, main { max-width: 72rem; margin: 0 auto; padding: 1rem; }
main { padding-top: 0; }
h1 { font-size: 1.6rem; line-height: 1.25; margin: 0.5rem 0 0; overflow-wrap: anywhere; }
header p { color: var(--muted); margin: 0.25rem 0 0; }
section { background: var(--card); border: 1px solid var(--rule); border-radius: 0.5rem;
  padding: 1rem; margin: 0 0 1rem; }
h2 { font-size: 1.2rem; line-height: 1.3; margin: 0 0 0.75rem; overflow-wrap: anywhere; }
.figures { display: grid; gap: 1rem; }
@media (min-width: 50rem) { .figures { grid-template-columns: 3fr 2fr; align-items: start; } }
.chart { display: block; font-size: 15px; }
.chart text { fill: var(--ink); }
.chart text.second { fill: var(--muted); }
.chart .bar { fill: var(--bar); }
.chart .track { fill: var(--track); }
table { border-collapse: collapse; width: 100%; font-size: 0.95rem; }
caption { text-align: left; color: var(--muted); padding-bottom: 0.25rem; }
th, td { text-align: left; vertical-align: top; padding: 0.3rem 0.5rem;
  border-bottom: 1px solid var(--rule); overflow-wrap: anywhere; }
th[scope="row"] { font-weight: normal; }
.number { text-align: right; white-space: nowrap; }
.second { display: block; color: var(--muted); }
tfoot th, tfoot td { font-weight: 600; border-bottom: none; }
.empty { color: var(--muted); margin: 0; }
</style>
</head>
<body>
<header>
<h1>{{title}}</h1>
<p>{{topic_count}} as of <time datetime="{{taken_machine}}">{{taken_shown}}</time></p>
</header>
<main>
{{#topics}}
<section aria-labelledby="topic-{{number}}">
<h2 id="topic-{{number}}">{{number}}. {{text}}</h2>{{#has_note}}<p class="empty">{{note}}</p>{{/has_note}}
{{#has_choices}}
<div class="figures">
<svg class="chart" role="list" aria-label="Bar chart of the votes for topic {{number}}" width="100%" height="{{chart_height}}">
{{#choices}}
<g role="listitem" aria-label="{{spoken}}">
<title>{{spoken}}</title>
{{#label_lines}}
<text class="{{class}}" x="0" y="{{y}}">{{text}}</text>
{{/label_lines}}
<svg y="{{bar_y}}" width="{{bar_area}}" height="{{bar_height}}">
<rect class="track" width="100%" height="{{bar_height}}"/>
<rect class="bar" width="{{percent}}%" height="{{bar_height}}"/>
</svg>
<text x="{{figures_x}}" y="{{figures_y}}">{{figures}}</text>
</g>
{{/choices}}
</svg>
<table>
<caption>Votes for topic {{number}}</caption>
<thead><tr><th scope="col">Choice</th><th scope="col" class="number">Votes</th><th scope="col" class="number">Share</th></tr></thead>
<tbody>
{{#choices}}
<tr><th scope="row">{{number}}. {{line1}}{{#has_line2}}<span class="second">{{line2}}</span>{{/has_line2}}</th><td class="number">{{votes}}</td><td class="number">{{percent}}%</td></tr>
{{/choices}}
</tbody>
<tfoot><tr><th scope="row">Total votes</th><td class="number">{{total_votes}}</td><td></td></tr></tfoot>
</table>
</div>
{{/has_choices}}
{{#no_choices}}
<p class="empty">No choices yet. Total votes: {{total_votes}}</p>
{{/no_choices}}
</section>
{{/topics}}
{{^topics}}
<p class="empty">No topics in use.</p>
{{/topics}}
</main>
</body>
</html>
)html";
}

}  // namespace plebix

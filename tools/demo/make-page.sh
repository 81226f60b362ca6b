#!/usr/bin/env bash
# Writes a statistics page like the hoster's to standard output: a title row,
# a heading row and twelve months, the current month first, in Latin-1.
# MONTH_MB (optional) sets the current month's traffic in MB, e.g. "912,40".
set -euo pipefail
current=${MONTH_MB:-912,40}
months=(Jan Feb Mär Apr Mai Jun Jul Aug Sep Okt Nov Dez)
y=$(date +%Y); m=$((10#$(date +%m)))
{
  echo '<html><head><title>Statistik</title></head><body>'
  echo '<h1>Traffic-Auswertung</h1>'
  echo '<table border="1">'
  echo '<tr><th colspan="3">Traffic-Auswertung der letzten 12 Monate</th></tr>'
  echo '<tr><th>Monat</th><th>Traffic in MB</th><th>Zugriffe</th></tr>'
  values=("$current" "734,12" "1.020,55" "655,01" "512,80" "488,20" "601,33" "702,90" "455,45" "389,10" "420,77" "398,02")
  hits=(48.213 39.870 51.002 33.415 28.990 27.300 31.018 36.662 24.118 20.730 22.991 21.005)
  for i in $(seq 0 11); do
    mm=$(( (m - 1 - i + 24) % 12 ))
    yy=$(( y - ( (m - 1 - i) < 0 ? 1 : 0 ) ))
    echo "<tr><td>${months[$mm]} $yy</td><td>${values[$i]}</td><td>${hits[$i]}</td></tr>"
  done
  echo '</table>'
  echo '<p>Stand: '"$(date +%d.%m.%Y)"'</p>'
  echo '</body></html>'
} | iconv -f UTF-8 -t ISO-8859-1

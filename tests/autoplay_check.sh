#!/bin/sh
# The bot's whole campaign on a fresh save, then the save and the summary checked against each
# other: every mission won, the last one open, the coins exactly what the summary says was paid,
# granted and spent, and never below zero along the way.
set -eu
bin=$1
save=$2
rm -f "$save" "$save"-wal "$save"-shm
"$bin" autoplay --save "$save" --missions all --require-win --seed 7 --quiet >"$save.summary" 2>"$save.log"
"$bin" save show --save "$save" >"$save.keys"
awk -v keys="$save.keys" '
  BEGIN { while ((getline l < keys) > 0) { split(l, f, " "); v[f[1]] = f[3] } }
  /^[0-9]+ / { n++; if ($1 != n) bad = bad " mission " $1 " out of order;";
               if ($3 != "won") bad = bad " mission " $1 " " $3 ";";
               if ($9 < 0) bad = bad " coins below zero after mission " $1 ";";
               if (prev != "" && $9 < prev) bad = bad " coins fell after mission " $1 ";";
               prev = $9; paid += $8; last = $9 }
  /^coins: / { granted = $2; spent = $4 }
  END {
    if (n != 20) bad = bad " " n " missions in the summary;";
    if (v["UnlockLevel"] != 19) bad = bad " UnlockLevel " v["UnlockLevel"] ";";
    if (v["TotalCoins"] != paid + granted - spent)
      bad = bad " TotalCoins " v["TotalCoins"] " but paid " paid " + granted " granted " - spent " spent ";";
    if (v["TotalCoins"] != last) bad = bad " TotalCoins " v["TotalCoins"] " but the table ends at " last ";";
    if (bad != "") { print "autoplay campaign:" bad; exit 1 }
  }' "$save.summary"

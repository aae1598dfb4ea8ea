#!/bin/sh
# The level bot on a fresh save, then the save and the summary checked against each other: both
# lists driven to their ends, the last level numbers stored, and the coins exactly the menu's
# grant plus what the levels paid minus what buying them cost.
set -eu
bin=$1
save=$2
rm -f "$save" "$save"-wal "$save"-shm
"$bin" autoplay --save "$save" --family levels --quiet >"$save.summary" 2>"$save.log"
"$bin" save show --save "$save" >"$save.keys"
awk -v keys="$save.keys" '
  BEGIN { while ((getline l < keys) > 0) { split(l, f, " "); v[f[1]] = f[3] } }
  /^levels: / { done = ($4 == "20/20" && $7 == "30/30"); won = $(NF - 2) }
  /^bought / { bought = $2; spent = $5 }
  END {
    if (!done) bad = bad " not every level done;";
    if (v["Level_1"] != 20) bad = bad " Level_1 " v["Level_1"] ";";
    if (v["MyLevel"] != 30) bad = bad " MyLevel " v["MyLevel"] ";";
    if (bought < 1) bad = bad " nothing bought;";
    if (v["TotalCoins"] != 20000 + won - spent)
      bad = bad " TotalCoins " v["TotalCoins"] " but 20000 + won " won " - spent " spent ";";
    if (bad != "") { print "autoplay levels:" bad; exit 1 }
  }' "$save.summary"

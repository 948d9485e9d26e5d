#!/usr/bin/env bash
# Writes the folders the fuzz targets are seeded from, with the suite's own programs:
# sample/ the sample ledger, its CONFIG.TFD and the trial balance printed by a run of
# tfd on it (LPT1.PRN, with that run's key script keys.txt); large/ a ledger whose
# index has more pages and levels.
# Usage: make-seeds.sh BIN_DIR SEEDS_DIR
set -euo pipefail
bin=$(cd "$1" && pwd)
rm -rf "$2"
mkdir -p "$2"
seeds=$(cd "$2" && pwd)
# The programs are built with the sanitizers; what they keep at exit is no finding.
export ASAN_OPTIONS=detect_leaks=0
"$bin/makeledger" --sample "$seeds/sample" >/dev/null
"$bin/makeledger" --accounts 400 --lines 300 "$seeds/large" >/dev/null
cd "$seeds/sample"
# Title, drive, processing date, choice 2 with the trial balance; the keys end at the
# menu afterwards, which ends tfd as a hang-up would.
keys=' {ENTER}{ENTER}2{ENTER}y'
for field in $(seq 2 13); do keys+='{ENTER}'; done
printf '# the trial balance of the sample ledger\n%s \n' "$keys" > keys.txt
DOS_KEYS=keys.txt DOS_LPT1=LPT1.PRN DOS_CLOCK=1990-01-05T09:05:00 "$bin/tfd" >/dev/null
for made in CONFIG.TFD LPT1.PRN; do
  [ -s "$made" ] || { echo "make-seeds.sh: tfd wrote no $made" >&2; exit 1; }
done
# Bank statements and their rules files, as tfdbank reads them: one amount column, and
# debit and credit columns with day-first dates and a decimal comma.
mkdir -p "$seeds/bank"
cat > "$seeds/bank/july.rules" <<'EOF'
bank 100000
date 1 MM/DD/YYYY
description 2
amount 3
check 4
skip 1
rule 510101 GRANT*
rule 610101 RENT *
rule 620101 *SUPPLIES*
EOF
cat > "$seeds/bank/july.csv" <<'EOF'
Date,Description,Amount,Check
07/03/1989,"GRANT, CITY","1,250.00",
07/05/1989,"RENT ""JULY""",-120.50,101
07/10/1989,OFFICE SUPPLIES,-75.25,
EOF
cat > "$seeds/bank/juli.rules" <<'EOF'
bank 100000
separator ;
decimal ,
date 1 DD/MM/YYYY
description 2
debit 3
credit 4
skip 1
match-days 5
rule 630101 PORTO
EOF
cat > "$seeds/bank/juli.csv" <<'EOF'
Datum;Text;Soll;Haben
03.07.1989;Zuschuss;;1.250,00
12.07.1989;PORTO;12,00;
EOF
# web/: requests as the web view reads them, a method and the path with its query.
mkdir -p "$seeds/web"
printf 'GET /journal?from=2026-10-01&to=2026-12-31&account=6&tran=12&memo=rent+for%%20May&page=2' > "$seeds/web/journal"
printf 'HEAD /accounts?q=Salaries%%20-%%20admin&page=1' > "$seeds/web/accounts"
printf 'GET /report/variance-by-fund.pdf' > "$seeds/web/report"
printf 'GET /report/..%%2f..%%2fSCR.TFD?a=%%00&b=%%zz&&c' > "$seeds/web/traversal"
printf 'POST /account/100001' > "$seeds/web/post"

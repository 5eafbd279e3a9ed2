# Tax-audit export (GDPdU): the demo practice's year 2025 (its treatment and
# archive entries, the lab invoices filed under their orders) and one entry
# whose text would break a naive file go into an export folder whose
# INDEX.XML validates against the published 2002 DTD beside it.
echo "== tax-audit export (GDPdU)"
cat > "$ROOT/eintraege.json" <<'JSON'
{"format":"moxfremd-practice","version":1,"records":{
"CZBeh":[
 {"PatNr":"1001","Datum":"20251230","LfdNr":"99","Zahn":"16","Leistung":"13c","Anzahl":1,"LebId":"2","Text":"Füllung; \"mehrflächig\"","Betrag":"-123.45"}]}}
JSON
mox import "$ROOT/eintraege.json"
mox gdpdu export "$ROOT/gdpdu" --from 20250101 --to 20251231
# Every table of the year holds rows.
"$BIN/moxfremd" --root "$ROOT" gdpdu export "$ROOT/gdpdu" --from 20250101 --to 20251231 --force |
  awk '{ split($2, r, "="); if (r[2] == 0) { print "empty: " $1; bad = 1 } } END { exit bad }'
ls "$ROOT/gdpdu"
for table in behandlungen laborrechnungen laborpositionen archiv; do
  echo "-- $table.txt ($(wc -l < "$ROOT/gdpdu/$table.txt") lines), the first three:"
  iconv -f CP1252 -t UTF-8 "$ROOT/gdpdu/$table.txt" | sed -n 1,3p
done
iconv -f CP1252 -t UTF-8 "$ROOT/gdpdu/behandlungen.txt" | grep mehrfl
(cd "$ROOT/gdpdu" && xmllint --valid --noout INDEX.XML && echo "INDEX.XML: valid against gobd-01-08-2002.dtd")
mox_refused gdpdu export "$ROOT/gdpdu"   # again, without --force
echo

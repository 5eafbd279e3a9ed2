# Tax-audit export (GDPdU): treatment and archive entries of 2024 are added to
# the demo practice; with the lab invoice filed above they go into an export
# folder whose INDEX.XML validates against the published 2002 DTD beside it.
echo "== tax-audit export (GDPdU)"
cat > "$ROOT/eintraege.json" <<'JSON'
{"format":"moxfremd-practice","version":1,"records":{
"CZBeh":[
 {"PatNr":"1001","Datum":"20240521","LfdNr":"1","Zahn":"16","Leistung":"13c","Anzahl":1,"LebId":"2","Text":"Füllung; \"mehrflächig\"","Betrag":"-123.45"},
 {"PatNr":"1002","Datum":"20241104","LfdNr":"1","Zahn":"","Leistung":"01","Anzahl":1,"LebId":"2","Text":"Untersuchung","Betrag":"18.00"}],
"CZArchiv":[
 {"PatNr":"1001","LfdNr":"1","ArchivId":"7","Referenz":"1/2","Datum":"20240601","Beschreibung":"Röntgen; OPG","Dateiname":"opg.jpg"}]}}
JSON
mox import "$ROOT/eintraege.json"
mox gdpdu export "$ROOT/gdpdu" --from 20240101 --to 20241231
ls "$ROOT/gdpdu"
iconv -f CP1252 -t UTF-8 "$ROOT/gdpdu/behandlungen.txt"
iconv -f CP1252 -t UTF-8 "$ROOT/gdpdu/laborpositionen.txt"
(cd "$ROOT/gdpdu" && xmllint --valid --noout INDEX.XML && echo "INDEX.XML: valid against gobd-01-08-2002.dtd")
mox_refused gdpdu export "$ROOT/gdpdu"   # again, without --force
echo

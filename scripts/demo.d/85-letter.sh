# Documents and addresses: a reminder letter for demo patient 1001 from the
# practice's RTF template, opened by the program the root associates with
# ".rtf" (the demo's recording program); a database-held file opened through a
# temporary copy; a web address and a local page in the browser dialog.
echo "== letters and addresses"
"$BIN/moxfremd" --root "$ROOT" export "$ROOT/praxis.json" >/dev/null
# Name and address of patient 1001, from the practice's records.
mapfile -t ADR < <(python3 - "$ROOT/praxis.json" <<'PY'
import json, sys
r = json.load(open(sys.argv[1], encoding="utf-8"))["records"]
pat = next(p for p in r["CZPat"] if p["PatNr"] == "1001")
adr = next(a for a in r["CZAdr"] if a["AdrNr"] == pat["AdrNr"])
print(f'{adr["Vorname"]} {adr["Name"]}'.strip())
print(adr["Strasse"])
print(f'{adr["PLZ"]} {adr["Ort"]}')
PY
)
mox letter Vorsorge.rtf --out 'C:\Mox\Temp\Vorsorge-1001.rtf' "[NAME]=${ADR[0]}" "[STRASSE]=${ADR[1]}" \
  "[ORT]=${ADR[2]}" "[DATUM]=$(date +%d.%m.%Y)" "[ANREDE]=Guten Tag ${ADR[0]}"
sed -n '4,6p' "$ROOT/drive_c/Mox/Temp/Vorsorge-1001.rtf"
# The same through the exported function the suite calls.
mox call ShowRTFFileEx Vorsorge.rtf 'C:\Mox\Temp\Vorsorge-1001b.rtf' "[NAME]=${ADR[0]}"
echo
mox open --db 'C:\Mox\Data\rtfvorlagen\Vorsorge.rtf'
mox url parse www.example.de http://
mox url show HTTP://www.example.de/termin
mkdir -p "$ROOT/drive_c/Mox/HTML"
printf '<title>Praxisinfo</title><a href="https://www.example.de/anfahrt">Anfahrt</a>' > "$ROOT/drive_c/Mox/HTML/info.htm"
echo 'click Anfahrt' > "$ROOT/klick.txt"
mox --dialog "$ROOT/klick.txt" url show "$("$BIN/moxfremd" --root "$ROOT" url parse info.htm 'C:\Mox\HTML\')"
# Addresses are handed over without waiting: give the recorder a moment to write.
LOG="$ROOT/drive_c/Programme/MoxOeffnen/geoeffnet.log"
for _ in $(seq 50); do [ "$(wc -l < "$LOG" 2>/dev/null)" -ge 5 ] 2>/dev/null && break; sleep 0.1; done
[ "$(wc -l < "$LOG" 2>/dev/null)" -ge 5 ] 2>/dev/null || demo_failed "the recording program was not asked to open the five documents"
echo "the recording program was asked to open:"
cat "$LOG"
echo

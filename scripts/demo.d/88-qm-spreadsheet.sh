# Quality management: the simulated web-based program (mox-qm) on a free
# loopback port, registered by `init --demo`; the addresses the exports open go
# to the root's recording opener. Then the patient list as a spreadsheet,
# written by the spreadsheet program behind "Excel.Application".
echo "== quality management and spreadsheet export"
QM_DIR="$ROOT/drive_c/Mox/Sim/QMVarda"
"$BIN/../lib/moxfremd/mox-qm" --port-file "$QM_DIR/port" --log "$QM_DIR/requests.log" &
QM_PID=$!
for _ in $(seq 100); do [ -s "$QM_DIR/port" ] && break; sleep 0.1; done
[ -s "$QM_DIR/port" ] || demo_failed "the simulated quality-management server did not start"
mox ini set 'C:\Mox\Workstation.ini' Workstation QMServiceWaitMs 500
mox call MoxStartQuaMa
mox call MoxStartQuaMaRect 100 50 1380 1010
mox call MoxQuaMaDashboard
mox call MoxQMShowICD 'K02.1'
echo "services: $(tr '\n' ' ' < "$ROOT/services.txt")"
LOG="$ROOT/drive_c/Programme/MoxOeffnen/geoeffnet.log"
for _ in $(seq 50); do [ "$(grep -c 127.0.0.1 "$LOG" 2>/dev/null)" -ge 4 ] && break; sleep 0.1; done
[ "$(grep -c 127.0.0.1 "$LOG" 2>/dev/null)" -ge 4 ] || demo_failed "the browser was not asked to open the four quality-management addresses"
echo "the browser (recording opener) was asked to open, and fetches each from the simulated server:"
grep 127.0.0.1 "$LOG" | while read -r url; do
  status="$(/usr/bin/python3 -c 'import sys,urllib.request; print(urllib.request.urlopen(sys.argv[1]).status)' "$url")" ||
    demo_failed "the simulated quality-management server did not answer $url"
  echo "  $url -> HTTP $status"
done
kill "$QM_PID" 2>/dev/null || true
wait "$QM_PID" 2>/dev/null || true
echo "-- what the simulated server received:"
demo_expect_file "$QM_DIR/requests.log" "the quality-management server's request log"
cat "$QM_DIR/requests.log"
echo
STAFF="$("$BIN/moxfremd" --root "$ROOT" qm export-staff)"
echo "staff export: $STAFF"
head -3 "$ROOT/drive_c/$(echo "${STAFF#C:\\}" | tr '\\' /)"
echo
{ printf 'Nr:integer\tName:text\tGeburtsdatum:text\n'; "$BIN/moxfremd" --root "$ROOT" patients; } > "$ROOT/patienten.tsv"
mox spreadsheet "$ROOT/patienten.tsv" --out "$ROOT/patienten.xlsx"
/usr/bin/python3 - "$ROOT/patienten.xlsx" <<'PY'
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
print("read back with openpyxl: %d rows, columns %s" % (ws.max_row, [c.value for c in ws[1]]))
for row in ws.iter_rows(min_row=2, max_row=3):
    print("  ", [(c.value, c.number_format) for c in row])
PY
echo

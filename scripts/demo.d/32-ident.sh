# VDDS iDENT: the simulated service on a free loopback port; `init --demo`
# pointed the "Url" setting at its port file.
echo "== VDDS iDENT method call"
IDENT_DIR="$ROOT/drive_c/Mox/Sim/VDDSiDENT"
"$BIN/../lib/moxfremd/mox-ident" --config "$IDENT_DIR/ident.ini" --port-file "$IDENT_DIR/port" \
  --log "$IDENT_DIR/requests.log" &
IDENT_PID=$!
for _ in $(seq 100); do [ -s "$IDENT_DIR/port" ] && break; sleep 0.1; done
[ -s "$IDENT_DIR/port" ] || demo_failed "the simulated VDDS iDENT service did not start"
mox reg query 'HKLM\Software\Kelto\Mox\VDDSiDENT'
mox call CallVDDSiDENTMethod "Anfrage an VDDS iDENT" Abfrage PatNr 1001
mox_refused call CallVDDSiDENTMethod "Anfrage an VDDS iDENT" Sperre   # the service refuses: access blocked
kill "$IDENT_PID" 2>/dev/null || true
wait "$IDENT_PID" 2>/dev/null || true
echo "-- what the simulated service received:"
demo_expect_file "$IDENT_DIR/requests.log" "the iDENT service's request log"
cat "$IDENT_DIR/requests.log"
echo

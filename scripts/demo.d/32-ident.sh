# VDDS iDENT: the simulated service on a free loopback port; `init --demo`
# pointed the "Url" setting at its port file.
echo "== VDDS iDENT method call"
IDENT_DIR="$ROOT/drive_c/Mox/Sim/VDDSiDENT"
"$BIN/../lib/moxfremd/mox-ident" --config "$IDENT_DIR/ident.ini" --port-file "$IDENT_DIR/port" \
  --log "$IDENT_DIR/requests.log" &
IDENT_PID=$!
for _ in $(seq 100); do [ -s "$IDENT_DIR/port" ] && break; sleep 0.1; done
mox reg query 'HKLM\Software\Kelto\Mox\VDDSiDENT'
mox call CallVDDSiDENTMethod "Anfrage an VDDS iDENT" Abfrage PatNr 1001 || true
mox call CallVDDSiDENTMethod "Anfrage an VDDS iDENT" Sperre || true
kill "$IDENT_PID" 2>/dev/null || true
wait "$IDENT_PID" 2>/dev/null || true
echo "-- what the simulated service received:"
cat "$IDENT_DIR/requests.log" 2>/dev/null || echo "(no log)"
echo

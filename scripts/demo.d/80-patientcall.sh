# Patient call on a simulated waiting-room player, and fingerprint sign-in on
# the simulated sensor. `init --demo` stored the player "Wartezimmer" (scope
# "Praxis", 127.0.0.1, default port 3178) with the key of the player's
# settings file; the player runs here on a free port, so its address is set
# with that port (a location with a port of its own keeps it).
echo "== patient call on the waiting-room player"
MEDITEC_DIR="$ROOT/meditec"
mkdir -p "$MEDITEC_DIR"
"$BIN/../lib/moxfremd/mox-meditec" --port-file "$MEDITEC_DIR/port" --log "$MEDITEC_DIR/shown.log" \
  --config "$ROOT/drive_c/Programme/MeditecSim/meditec.ini" &
MEDITEC_PID=$!
for _ in $(seq 100); do [ -s "$MEDITEC_DIR/port" ] && break; sleep 0.1; done
[ -s "$MEDITEC_DIR/port" ] || demo_failed "the simulated waiting-room player did not start"
MEDITEC_KEY="$("$BIN/moxfremd" --root "$ROOT" patientcall players Praxis | head -1 | cut -f4)"
mox patientcall set Praxis 0 Wartezimmer "127.0.0.1:$(cat "$MEDITEC_DIR/port")" "$MEDITEC_KEY"
mox patientcall set Praxis 1 Flur "127.0.0.1/" "falscher-schluessel"
"$BIN/moxfremd" --root "$ROOT" patientcall players Praxis | cut -f1-3
echo
mox call MoxRufePatientMeditecPlayer Praxis 1001 "Zimmer 2"
mox patientcall send Praxis 0 "Frau Schäfer bitte in Zimmer 1"
echo "(player 1 is http://127.0.0.1:3178, where no player listens)"
mox_refused patientcall send Praxis 1 "Herr Weber bitte"
echo "-- what the player showed:"
grep '^shown:' "$MEDITEC_DIR/shown.log" || demo_failed "the waiting-room player showed nothing"
kill "$MEDITEC_PID" 2>/dev/null || true
wait "$MEDITEC_PID" 2>/dev/null || true
echo

echo "== fingerprint sign-in (simulated sensor)"
FINGERS="$BIN/../share/moxfremd/fingerprint"
mox fingerprint installed
mox fingerprint enrol 007 "$FINGERS/finger-a.pgm" "$FINGERS/finger-b.pgm"
mox files list 'C:\Mox\Data\fp'
mox fingerprint identify "$FINGERS/finger-b.pgm"
echo "(an unknown finger: nothing is reported)"
mox fingerprint identify "$FINGERS/finger-c.pgm"
mox_refused fingerprint enrol 008 "$FINGERS/finger-c.pgm" "$FINGERS/finger-c.pgm"

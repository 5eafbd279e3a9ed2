# The registry and the program location table.
echo "== registry and program location table"
mox reg add 'HKLM\SOFTWARE\Network Associates\TVD\VirusScan Enterprise\CurrentVersion' /v szInstallDir /d 'C:\Scan\'
mox reg query 'HKLM\SOFTWARE\Network Associates\TVD\VirusScan Enterprise\CurrentVersion'
mox call GetFremdProgPath 15
mox_refused call GetFremdProgPath 0   # index 0 has no program
MOXREC_LOG="$ROOT/recorder.log" mox call StartProg "$BIN/../lib/moxfremd/mox-recorder hello \"a b\""
# The program runs on its own: give it a moment to write, then check it did.
for _ in $(seq 50); do [ -s "$ROOT/recorder.log" ] && break; sleep 0.1; done
[ -s "$ROOT/recorder.log" ] || { echo "demo: StartProg did not run the recorder" >&2; exit 1; }
echo "recorded: $(cat "$ROOT/recorder.log")"

# The registry and the program location table.
echo "== registry and program location table"
mox reg add 'HKLM\SOFTWARE\Network Associates\TVD\VirusScan Enterprise\CurrentVersion' /v szInstallDir /d 'C:\Scan\'
mox reg query 'HKLM\SOFTWARE\Network Associates\TVD\VirusScan Enterprise\CurrentVersion'
mox call GetFremdProgPath 15
mox call GetFremdProgPath 0
MOXREC_LOG="$ROOT/recorder.log" mox call StartProg "$BIN/sim/recorder/mox-recorder hello \"a b\""
echo "recorded: $(cat "$ROOT/recorder.log")"

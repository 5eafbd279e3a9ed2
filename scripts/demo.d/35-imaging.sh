# Vendor imaging hand-offs and Mox-Kranio: a demo patient handed to the
# simulated SIDEXIS, Kodak program, byzz and cephalometric program.
echo "== Vendor imaging hand-offs and Mox-Kranio"
mox call RoentgenVorhanden
PATNR="$("$BIN/moxfremd" --root "$ROOT" patients | head -1 | cut -f1)"
[ -n "$PATNR" ] || demo_failed "the demo practice lists no patient"
mox call Pat2Sidexis "$PATNR"
mox call Pat2Kodak "$PATNR"
mox call Pat2byzz "$PATNR"
mox call MoxStartKranioWithPatDiag "$PATNR"
mox call MoxStartKranioWithPat "$PATNR"
# The simulators run on their own: give them a moment to write what they read.
SIDEXIS="$ROOT/drive_c/Programme/Sidexis"
KODAK_LOG="$ROOT/drive_c/Programme/Kodak/tw.log"
KRANIO_LOG="$ROOT/drive_c/Programme/Kranio/kranio.log"
for _ in $(seq 50); do
  [ -s "$SIDEXIS/sidexis.log" ] && [ -s "$SIDEXIS/Mailbox/pm.dat.done" ] && [ -s "$KODAK_LOG" ] && [ -s "$KRANIO_LOG" ] && break
  sleep 0.2
done
echo "-- what SIDEXIS read from its mailbox:"
demo_expect_file "$SIDEXIS/sidexis.log" "SIDEXIS's log"
cat "$SIDEXIS/sidexis.log"
mox sidexis read "$SIDEXIS/Mailbox/pm.dat.done"
echo "-- the Kodak program's arguments:"
demo_expect_file "$KODAK_LOG" "the Kodak program's log"
cat "$KODAK_LOG"
echo "-- byzz's transfer file:"
demo_expect_file "$ROOT/drive_c/Programme/byzz/Daten/DMTTRANS.INI" "byzz's transfer file"
iconv -f CP1252 -t UTF-8 "$ROOT/drive_c/Programme/byzz/Daten/DMTTRANS.INI"
echo "-- what Mox-Kranio read:"
demo_expect_file "$KRANIO_LOG" "Mox-Kranio's log"
iconv -f CP1252 -t UTF-8 "$KRANIO_LOG"
echo

# Vendor imaging hand-offs and Mox-Kranio: a demo patient handed to the
# simulated SIDEXIS, Kodak program, byzz and cephalometric program.
echo "== Vendor imaging hand-offs and Mox-Kranio"
mox call RoentgenVorhanden
PATNR="$("$BIN/moxfremd" --root "$ROOT" patients 2>/dev/null | head -1 | cut -f1 || true)"
if [ -n "$PATNR" ]; then
  mox call Pat2Sidexis "$PATNR" || true
  mox call Pat2Kodak "$PATNR" || true
  mox call Pat2byzz "$PATNR" || true
  mox call MoxStartKranioWithPatDiag "$PATNR" || true
  mox call MoxStartKranioWithPat "$PATNR" || true
fi
# The simulators run on their own; give SIDEXIS a moment to read its mailbox.
SIDEXIS="$ROOT/drive_c/Programme/Sidexis"
for _ in $(seq 25); do [ -s "$SIDEXIS/sidexis.log" ] && [ -s "$SIDEXIS/Mailbox/pm.dat.done" ] && break; sleep 0.2; done
echo "-- what SIDEXIS read from its mailbox:"
cat "$SIDEXIS/sidexis.log" 2>/dev/null || echo "(no log)"
mox sidexis read "$SIDEXIS/Mailbox/pm.dat.done" || true
echo "-- the Kodak program's arguments:"
cat "$ROOT/drive_c/Programme/Kodak/tw.log" 2>/dev/null || echo "(no log)"
echo "-- byzz's transfer file:"
iconv -f CP1252 -t UTF-8 "$ROOT/drive_c/Programme/byzz/Daten/DMTTRANS.INI" 2>/dev/null || echo "(none)"
echo "-- what Mox-Kranio read:"
iconv -f CP1252 -t UTF-8 "$ROOT/drive_c/Programme/Kranio/kranio.log" 2>/dev/null || echo "(no log)"
echo

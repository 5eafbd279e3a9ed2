# VDDS-media: a demo patient handed to the simulated imaging program.
echo "== VDDS-media imaging hand-off"
mox call FindVDDSmedia
mox call GetVDDSmediaName MOXSIM_ROENTGEN
PATNR="$("$BIN/moxfremd" --root "$ROOT" patients 2>/dev/null | head -1 | cut -f1 || true)"
if [ -n "$PATNR" ]; then
  mox call Pat2VDDSmedia "$PATNR" MOXSIM_ROENTGEN || true
  mox call Pat2VDDSmedia "$PATNR" DUERR_DBSWIN || true
  mox vddsmedia programs
  mox vddsmedia take "$PATNR" || true
  mox vddsmedia show "SIM-$PATNR-1" || true
fi
echo "-- what the simulated program received and answered:"
# The log holds the transfer file's bytes, CP1252.
iconv -f CP1252 -t UTF-8 "$ROOT/drive_c/Programme/VddsSim/vddsmedia.log" 2>/dev/null || echo "(no log)"
echo

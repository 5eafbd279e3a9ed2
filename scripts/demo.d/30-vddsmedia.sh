# VDDS-media: a demo patient handed to the simulated imaging program.
echo "== VDDS-media imaging hand-off"
mox call FindVDDSmedia
mox call GetVDDSmediaName MOXSIM_ROENTGEN
PATNR="$("$BIN/moxfremd" --root "$ROOT" patients | head -1 | cut -f1)"
[ -n "$PATNR" ] || demo_failed "the demo practice lists no patient"
mox call Pat2VDDSmedia "$PATNR" MOXSIM_ROENTGEN
mox call Pat2VDDSmedia "$PATNR" DUERR_DBSWIN
mox vddsmedia programs
mox vddsmedia take "$PATNR"
mox vddsmedia show "SIM-$PATNR-1"
echo "-- what the simulated program received and answered:"
# The log holds the transfer file's bytes, CP1252.
demo_expect_file "$ROOT/drive_c/Programme/VddsSim/vddsmedia.log" "the imaging simulator's log"
iconv -f CP1252 -t UTF-8 "$ROOT/drive_c/Programme/VddsSim/vddsmedia.log"
echo

# Communication platform: `init --demo` registered the simulated platform
# client; the connector starts it, the demo practice joins, then status and
# features are shown and the client is asked to end by its shutdown file.
echo "== communication platform"
QUILON_DIR="$ROOT/drive_c/Programme/Quilon"
mox reg query 'HKLM\SOFTWARE\Quilon AG\Quilon Client'
mox platform start
mox platform join --feature EsInvoice --feature Appointment
mox platform status
mox platform features
mox call MoxGetQlInstitutionUID
mox platform call getAppUrl qlinstitutionuid=demo appid=com.kelto.vexa.eCalendar
mox platform stop
echo "-- what the simulated client received:"
cat "$QUILON_DIR/commands.log" 2>/dev/null || echo "(no log)"
echo

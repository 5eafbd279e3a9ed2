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
# The institution's own operations: a feature's status, activation, the
# professional users' roles and a new one (its password from the standard
# input), the pending consultations and whether bookings are synchronised.
mox platform feature WebAccess
mox platform activate
mox platform roles
echo 'Demo-Passwort-1' | mox platform prouser martina@lindenplatz-demo.de --physician --role PHYSICIAN \
  --address PERS-Z01 --password-stdin
mox platform pending-consultations
mox platform tavrosync
mox call MoxGetQlInstitutionUID
QL_UID=$("$BIN/moxfremd" --root "$ROOT" call MoxGetQlInstitutionUID | tr -d '\r\n')
mox platform call getAppUrl "qlinstitutionuid=$QL_UID" appid=com.kelto.vexa.eCalendar
# The simulated platform's seeded calendar, a patient's enrolment and the
# matching requests waiting for the practice.
mox platform call getExternalAppointments "qlinstitutionuid=$QL_UID" fromDate=20000101 toDate=29991231 patientExtId=1001
mox platform call getRooms "qlinstitutionuid=$QL_UID"
mox platform call enrollPatient "qlinstitutionuid=$QL_UID" patientid=1002 featureid=EsInvoice
mox platform call getPendingMatchingRequestCount "qlinstitutionuid=$QL_UID"
mox platform stop
echo "-- what the simulated client received:"
demo_expect_file "$QUILON_DIR/commands.log" "the platform client's command log"
cat "$QUILON_DIR/commands.log"
echo

# Communication platform, patients: the demo practice's patient 1001 is
# enrolled and identified, the patients marked for the booking service go
# out as the bulk export (18691231 and 21000101 stay out), one update follows,
# and the simulated platform's own view of them is shown.
echo "== communication platform: patients"
QUILON_DIR="$ROOT/drive_c/Programme/Quilon"
check() { grep -q "$2" <<<"$1" || { echo "demo: expected '$2' in: $1" >&2; exit 1; }; }
mox platform start
OUT=$(mox platform enroll 1001 --feature Appointment); echo "$OUT"; check "$OUT" '^qlpatientuid=QP-'
OUT=$(mox platform identify 1001); echo "$OUT"; check "$OUT" '^identified=true'
mox platform patient-status 1001
mox platform feature-status 1001 --feature Appointment
OUT=$(mox platform sync); echo "$OUT"; check "$OUT" '^synchronized=true'
OUT=$(mox platform update-patient 1005 --status change); echo "$OUT"; check "$OUT" '^pending=0'
mox platform booking-config
mox platform admin-settings
OUT=$(mox platform finished --joined --booking --patients); echo "$OUT"; check "$OUT" '^success=true'
mox call MoxUpdateRemotePatient 1001
mox platform stop
echo "-- the simulated platform's remote patients and identifications:"
sqlite3 "$QUILON_DIR/state.db" "SELECT aisid, syncstatus, notification FROM remotepatient ORDER BY aisid" \
  "SELECT institution, patient FROM identification" "SELECT method FROM finished"
COUNT=$(sqlite3 "$QUILON_DIR/state.db" "SELECT count(*) FROM remotepatient WHERE aisid IN ('1901', '1902')")
[ "$COUNT" = 0 ] || { echo "demo: a patient outside the birth-date rule reached the platform" >&2; exit 1; }
echo

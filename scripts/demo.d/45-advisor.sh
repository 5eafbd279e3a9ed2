# Side programs: the patient-advisor round trip (transfer file out, the
# simulated advisor's answer back), a virus scan, DAISY's reasoning.
echo "== patient advisor and side programs"
mox call Has_Mox_OV
mox call Call_Mox_OV 1001 "18x 36p"
echo "advisor saw: $(cat "$ROOT/drive_c/Programme/Orvisto/orvisto.ini.log")"
mox advisor export 1001 'C:\Mox\Temp\advisor.xml' --befund "x              p"
mox advisor import 'C:\Mox\Temp\advisor.xml'
mox call VirentestVorhanden
mox call RunVirentest 'C:\Mox\Data'
echo "scanner ran with: $(cat "$ROOT/drive_c/Programme/Scanner/scan.log")"
mox call DaisyBegruendung
mox_refused call GetLstWerbeData 3   # the paths, and false: the demo root has no such pages

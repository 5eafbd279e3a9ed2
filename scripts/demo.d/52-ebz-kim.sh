# Plan applications over KIM: the application written above is signed with
# the dentist's test card and sent into the KIM outbox, the simulated insurer
# checks signature and document and answers, the telematics module takes in
# the delivery notice and the answer; then the plan's history and the
# comment the answer left in the treatment record.
echo "== EBZ over KIM: sign, send, the insurer answers, receive"
mox --now 20240301101600 ebz send 'C:\Mox\Data\EBZ\1001\ZE\EEBZ0_0111123452403ZE000000100100101.xml'
echo "\$ moxfremd-insurer --root \$ROOT --answer approved --subsidy 2"
"$BIN/../lib/moxfremd/moxfremd-insurer" --root "$ROOT" --answer approved --subsidy 2 --now 20240305120000
echo
mox --now 20240305130000 ebz receive
mox ebz history 1001 1
mox ebz comments 1001

# Plan applications (EBZ): write an application for a demo plan, validate it
# against the installed schema, file it and show the plan's history.
echo "== EBZ plan application"
mox plans 1001
mox --now 20240301101500 ebz write 1001 1 --kind ZER --signer Z01
mox --now 20240301101500 ebz write 1004 1 --kind PAR --version 160
mox ebz history 1001 1

# A fresh root and the program registry.
echo "== a fresh workstation root"
mox init --demo

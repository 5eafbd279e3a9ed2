# Several workstations on one practice database: the demo practice moves to a
# throwaway PostgreSQL cluster, and a second workstation root on that
# database lists its patients. The cluster stops at the end, also when a step fails.
echo "== one practice database for several workstations (PostgreSQL)"
PG_STATE="$ROOT/pg.cluster"
trap './scripts/pg-cluster stop "$PG_STATE"; rm -rf "$ROOT"' EXIT
./scripts/pg-cluster start "$PG_STATE"
PG_URL="$(cat "$PG_STATE.url")"
mox db status
mox db copy --to "$PG_URL"
ROOT2="$ROOT/second-workstation"
mox2() {
  echo "\$ moxfremd --root SECOND $*"
  local rc=0
  "$BIN/moxfremd" --root "$ROOT2" "$@" || rc=$?
  echo
  [ "$rc" -eq 0 ] || demo_failed "'moxfremd --root SECOND $*' failed with exit code $rc"
}
mox2 init --database "$PG_URL"
mox2 db status
mox2 patients | sed -n 1,6p
./scripts/pg-cluster stop "$PG_STATE"
trap 'rm -rf "$ROOT"' EXIT

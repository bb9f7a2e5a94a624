#!/bin/sh
# Submits a run in N parts (16 unless given) from the shared folder that
# holds fluxo.xml and imagens/: the array of N tasks, numbered 1 to N, then
# the join, which starts once every task has ended with status 0 and is
# cancelled when one has not. Prints the two job ids.
set -e
n=${1:-16}
partes=$(sbatch --parsable --array=1-"$n" partes.sbatch "$n")
junta=$(sbatch --parsable --dependency=afterok:"$partes" --kill-on-invalid-dep=yes \
    junta.sbatch "$n")
echo "$partes $junta"

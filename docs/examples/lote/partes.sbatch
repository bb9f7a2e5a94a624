#!/bin/sh
# One task of the array: task K of N draws the K-th of the N ranges of the
# stream's sides into parte-K.pdf. N is the script's argument, so that a
# failed task can be run again alone (sbatch --array=K partes.sbatch N).
#SBATCH --job-name=partes
#SBATCH --output=parte-%a.log
exec folimar-pdf -q --images imagens --parte "$SLURM_ARRAY_TASK_ID/$1" \
    -o "parte-$SLURM_ARRAY_TASK_ID.pdf" fluxo.xml

#!/bin/sh
# Joins the N parts, in order, into contas.pdf; N is the script's argument.
#SBATCH --job-name=junta
#SBATCH --output=junta.log
exec folimar-pdf --junta $(seq -f parte-%g.pdf "$1") -o contas.pdf

{script} out.lst PAR=20

{script} out.lst PAR=12

{script} out.lst PAR=16

{script} out.lst PAR=10

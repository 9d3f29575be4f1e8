{script}  out.lst   PAR=30000 SIZE=2000

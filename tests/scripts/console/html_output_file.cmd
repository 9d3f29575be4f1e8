{script} out.lst.htm

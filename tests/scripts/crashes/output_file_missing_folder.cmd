{script} no_such_folder/out.lst

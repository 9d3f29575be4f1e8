in/no_such_file.vka out.lst

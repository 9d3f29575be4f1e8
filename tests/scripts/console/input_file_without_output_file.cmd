{script}

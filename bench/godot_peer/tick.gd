extends Node

var n = 0

func _process(_delta):
	n += 1

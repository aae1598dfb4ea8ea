# Processed first (priority -1000) or last (priority 1000) in a frame: the time between the two
# is the frame's dispatch of every node's _process, without the engine's idle wait.
extends Node

var first = true
var tree_script = null

func _process(_delta):
	if first:
		tree_script.started = OS.get_ticks_usec()
	else:
		tree_script.ended(OS.get_ticks_usec())

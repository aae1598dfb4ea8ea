# N nodes, each with a script whose _process adds one to a counter, between two markers that
# note the time before the first and after the last; after a warm-up, the median of FRAMES
# frames over N is what one node's _process costs the engine.
extends SceneTree

const WARM = 30
const FRAMES = 300

var count = 10000
var frame = 0
var started = 0
var times = []

func _init():
	for a in OS.get_cmdline_args():
		if a.begins_with("--nodes="):
			count = int(a.substr(8, a.length() - 8))
	var tick = load("res://tick.gd")
	var marker = load("res://marker.gd")
	for which in [true, false]:
		var m = Node.new()
		m.set_script(marker)
		m.first = which
		m.tree_script = self
		m.process_priority = -1000 if which else 1000
		root.add_child(m)
	for i in range(count):
		var n = Node.new()
		n.set_script(tick)
		root.add_child(n)

func ended(now):
	frame += 1
	if frame > WARM:
		times.append(now - started)
	if frame == WARM + FRAMES:
		times.sort()
		var median = times[times.size() / 2]
		print("nodes %d median dispatch %d us per node %.1f ns" % [count, median, median * 1000.0 / count])
		quit()

-- Builds an Ardour session with one mono audio track that runs a VST 3
-- plug-in, sets plug-in parameters and the tempo map, and saves it.
--
--   ardour7-lua make_session.lua DIR NAME PLUGIN [SETTING]...
--
-- SETTING is "param:TITLE=VALUE" (VALUE normalized, as the host sees it; TITLE
-- may be "#N", the host's parameter N),
-- "tempo:BEAT=BPM" (a constant tempo from quarter-note BEAT on) or
-- "exit" (once saved, the script ends with os.exit while the plug-in is still
-- in the session, instead of closing the session).
-- Prints each parameter it set with the range the host gives it.

local dir, name, plugin_name = arg[1], arg[2], arg[3]
assert(dir and name and plugin_name, "usage: make_session.lua DIR NAME PLUGIN [SETTING]...")

ARDOUR.config():set_hide_dummy_backend(false)
assert(AudioEngine:set_backend("None (Dummy)", "", ""), "no dummy audio backend")
assert(create_session(dir, name, 48000), "cannot create session " .. dir)

local track = Session:new_audio_track(1, 2, nil, 1, "Impulse", ARDOUR.PresentationInfo.max_order,
                                      ARDOUR.TrackMode.Normal, true):front()
assert(track, "cannot add a track")

local proc = ARDOUR.LuaAPI.new_plugin(Session, plugin_name, ARDOUR.PluginType.VST3, "")
assert(not proc:isnil(), "plug-in not found: " .. plugin_name)
assert(track:add_processor_by_index(proc, 0, nil, true) == 0, "cannot insert the plug-in")
local plugin = proc:to_insert():plugin(0)

-- A title "#N" names the host's parameter N: Ardour titles every parameter
-- that the plug-in hides "hidden".
local function control(title)
	local index = tonumber(string.match(title, "^#(%d+)$"))
	for i = 0, plugin:parameter_count() - 1 do
		if plugin:parameter_is_input(i) and (i == index or plugin:parameter_label(i) == title) then
			local param = Evoral.Parameter(ARDOUR.AutomationType.PluginAutomation, 0, i)
			return proc:to_automatable():automation_control(param, false), i
		end
	end
	error("no parameter titled " .. title)
end

local tempos = {}
local exit_at_end = false
for i = 4, #arg do
	local kind, key, value = string.match(arg[i], "^(%a+):(.-)=(.+)$")
	if arg[i] == "exit" then
		exit_at_end = true
	elseif kind == "param" then
		local c, port = control(key)
		c:set_value(tonumber(value), PBD.GroupControlDisposition.NoGroup)
		local _, d = plugin:get_parameter_descriptor(port, ARDOUR.ParameterDescriptor())
		-- One setting at a time, as a user makes them: the plug-in may answer a
		-- setting by changing another parameter (sync off carries the synced
		-- time over), which must land before the next setting.
		ARDOUR.LuaAPI.wait_for_process_callback(16, 5000)
		print(string.format("param %s = %g (range %g..%g)", key, c:get_value(), d[2].lower, d[2].upper))
	elseif kind == "tempo" then
		tempos[#tempos + 1] = { beat = tonumber(key), bpm = tonumber(value) }
	else
		error("bad setting " .. arg[i])
	end
end

if #tempos > 0 then
	local tm = Temporal.TempoMap.fetch_writable()
	for _, t in ipairs(tempos) do
		local at = Temporal.timepos_t.from_ticks(math.floor(t.beat * Temporal.ticks_per_beat))
		tm:set_tempo(Temporal.Tempo(t.bpm, t.bpm, 4), at)
	end
	Temporal.TempoMap.update(tm)
end

-- Values set from here reach the plug-in's state only after a few cycles.
ARDOUR.LuaAPI.wait_for_process_callback(32, 5000)
Session:save_state("", false, false, false, false, false)
if exit_at_end then
	print("session saved")
	io.stdout:flush()
	os.exit(0, false)
end
close_session()

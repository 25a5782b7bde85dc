#!lua name=dorvak_wb_1
-- The only code a member's Redis user may run: the administrator loads it (scripts/provision-
-- session), or the library on first use where everyone may. Both functions vouch for the
-- writer: the proof goes to a key that only the writer's user may write (Redis checks the
-- caller's key permissions on every call), under the id of the entry it proves. Members call
-- these with arguments of their choosing, so a malformed call ends with an error, never a loop.

-- Appends entries to the session's log exactly once. KEYS: the log, the writer's proof stream,
-- the writer's sequence hash; ARGV: connection, then per entry its sequence number, the number
-- before it, its field count and its fields. An entry is stored only when its number follows the
-- last one stored for the connection, so a resend of a stored entry is skipped, and the call stops
-- at one whose predecessor is missing. The last number is stored once per call, after the
-- entries: a failed write stops the loop (pcall) and the number stays at the last entry stored
-- with its proof, so a resend stores nothing twice that a reader takes (a log entry whose proof
-- failed is nobody's). Answers the connection's last number, or the error that stopped it.
-- The most a board's call carries (the library's batch); a bigger call is no board's, and would
-- hold every client of the Redis for as long as its writes take.
local MAX_ENTRIES, MAX_FIELDS = 256, 16

-- Whether the entries from ARGV[2] on are whole: every count even, within bounds and within the
-- call, every number a number. Each step moves on by at least three, so it ends.
local function wellFormed(args)
  if #args < 1 or #args > 1 + MAX_ENTRIES * (3 + MAX_FIELDS) then return false end
  local i, entries = 2, 0
  while i <= #args do
    local seq, prev, count = tonumber(args[i]), tonumber(args[i + 1]), tonumber(args[i + 2])
    if not (seq and prev and count) or count < 0 or count > MAX_FIELDS or count % 2 ~= 0 then
      return false
    end
    entries = entries + 1
    if entries > MAX_ENTRIES or i + 2 + count > #args then return false end
    i = i + 3 + count
  end
  return true
end

local function append(keys, args)
  if #keys ~= 3 or not wellFormed(args) then return redis.error_reply('ERR malformed append') end
  local stored = tonumber(redis.call('HGET', keys[3], args[1])) or 0
  local last, failed = stored, nil
  local i = 2
  while i <= #args do
    local seq, count = tonumber(args[i]), tonumber(args[i + 2])
    if seq > last then
      if tonumber(args[i + 1]) ~= last then break end
      local id = redis.pcall('XADD', keys[1], '*', unpack(args, i + 3, i + 2 + count))
      if type(id) == 'table' then failed = id break end
      local proof = redis.pcall('XADD', keys[2], id, 's', args[i])
      if type(proof) == 'table' then failed = proof break end
      last = seq
    end
    i = i + 3 + count
  end
  if last ~= stored then redis.call('HSET', keys[3], args[1], last) end
  if failed then return failed end
  return last
end

-- Adds one laser move. KEYS: the session's laser stream, the writer's laser proofs; ARGV: the
-- entry's fields. Both streams are capped: a move matters only for a moment.
local function laser(keys, args)
  if #keys ~= 2 or #args == 0 or #args % 2 ~= 0 or #args > 64 then
    return redis.error_reply('ERR malformed laser move')
  end
  local id = redis.call('XADD', keys[1], 'MAXLEN', '~', '1000', '*', unpack(args))
  redis.call('XADD', keys[2], 'MAXLEN', '~', '1000', id, 's', '0')
  return id
end

redis.register_function('dorvak_append_1', append)
redis.register_function('dorvak_laser_1', laser)

// Command line of the simulated kovra server:
// `npm run sim -- --port P --token T --data DIR --speed S --client-update none|newer|mandatory|bad-digest`.
import { parseArgs } from 'node:util'
import { startSim } from './server'
import { CLIENT_UPDATE_MODES, type ClientUpdateMode } from './routes/clientUpdate'

const { values } = parseArgs({
  options: {
    port: { type: 'string', default: '38110' },
    host: { type: 'string', default: '127.0.0.1' },
    token: { type: 'string' },
    data: { type: 'string' },
    speed: { type: 'string', default: '1' },
    seed: { type: 'string', default: 'demo' },
    'client-update': { type: 'string', default: 'none' },
    'test-controls': { type: 'boolean', default: false },
  },
})

function clientUpdateMode(value: string): ClientUpdateMode {
  if ((CLIENT_UPDATE_MODES as readonly string[]).includes(value)) return value as ClientUpdateMode
  console.error(`--client-update must be one of ${CLIENT_UPDATE_MODES.join(', ')}`)
  process.exit(2)
}

const sim = await startSim({
  port: Number(values.port),
  host: values.host,
  token: values.token,
  dataDir: values.data,
  speed: Number(values.speed),
  seed: values.seed === 'empty' ? 'empty' : 'demo',
  clientUpdate: clientUpdateMode(values['client-update']),
  testControls: values['test-controls'],
})
console.log(`kovra sim listening on ${sim.url} (operator token ${sim.state.operatorToken})`)

for (const signal of ['SIGINT', 'SIGTERM'] as const) {
  process.on(signal, () => void sim.close().then(() => process.exit(0)))
}
